#include "platform/ui/immediateGui.h"

namespace crown {

void GuiStyle::declare(RecordBuilder<GuiStyle>& b) {
    b.field("color", &GuiStyle::color).field("borderWidth", &GuiStyle::borderWidth).field("fill", &GuiStyle::fill);
}

}  // namespace crown
