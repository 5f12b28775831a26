// The hexadecimal entry field: takes only hexadecimal digits and backspace
// from the keyboard (Ctrl+C, Ctrl+V and Ctrl+X included, so keyboard copy and
// paste do nothing) and reads and writes its text as a 32-bit value.
#pragma once

#include <QLineEdit>

#include <cstdint>

namespace fq::widgets {

class CEditEx : public QLineEdit {
  Q_OBJECT

 public:
  explicit CEditEx(QWidget* parent = nullptr) : QLineEdit(parent) {}

  // The text as "%X" reads it; 0 when it does not start with a number.
  std::uint32_t GetHexValue() const;
  // Exactly 8 upper-case digits.
  void SetHexValue(std::uint32_t value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace fq::widgets
