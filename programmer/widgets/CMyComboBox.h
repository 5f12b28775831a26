// A drop-down list of the hardware option panel. It only carries the link to
// the option it shows, so that the option under a list can be found from the
// control alone.
#pragma once

#include <QComboBox>

#include <cstdint>

namespace fq::widgets {

class CMyComboBox : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;

  std::int32_t optionKey = 0;   // key of the option shown, 0 when unused
  std::int32_t slotIndex = -1;  // linked option slot, -1 when none
};

}  // namespace fq::widgets
