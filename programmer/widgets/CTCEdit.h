// An entry field whose owner chooses what may be typed: anything, a decimal
// number (where "." moves on to the next field) or a hexadecimal number.
#pragma once

#include <QLineEdit>

#include <cstdint>

namespace fq::widgets {

class CTCEdit : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr std::int32_t kAnyCharacter = 0;
  static constexpr std::int32_t kDecimal = 1;
  static constexpr std::int32_t kHexadecimal = 2;

  explicit CTCEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

  std::int32_t inputMode = kAnyCharacter;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace fq::widgets
