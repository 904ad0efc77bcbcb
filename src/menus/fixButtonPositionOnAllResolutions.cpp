#include "menus/fixButtonPositionOnAllResolutions.h"

#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace {

// The shapes the layout was made for (about 16:10 to 5:3) need no shift.
constexpr double fittedFrom = 1.6, fittedTo = 1.67;
constexpr double widestShifted = 1.78;
constexpr double narrowFrom = 1.5;
constexpr double narrowestShifted = 1.3;
constexpr double wideRate = 3.4, narrowRate = 3.0, narrowestRate = 5.2;

}  // namespace

void fixButtonPositionOnAllResolutions::declare(crown::ClassBuilder<fixButtonPositionOnAllResolutions>&) {}

float fixButtonPositionOnAllResolutions::shiftFor(float x0, double a) {
    double away = 0;  // positive: away from the centre; negative: towards it
    if (a > fittedFrom && a <= fittedTo)
        away = 0;
    else if (a > fittedTo && a <= widestShifted)
        away = (a - fittedTo) * wideRate;
    else if (a >= narrowFrom && a <= fittedFrom)
        away = -(fittedTo - a) * narrowRate;
    else if (a >= narrowestShifted && a < narrowFrom)
        away = -(fittedTo - a) * narrowestRate;
    // A button at x = 0 counts as right of the centre.
    return static_cast<float>(x0 >= 0 ? away : -away);
}

void fixButtonPositionOnAllResolutions::start() {
    crown::Vec3 p = entity().localPosition();
    initialPosition = p.x;
    const crown::Screen& screen = world().screen;
    double aspect = screen.height > 0 ? static_cast<double>(screen.width) / screen.height : 0;
    positionFix = shiftFor(initialPosition, aspect);
    entity().setLocalPosition({initialPosition + positionFix, p.y, p.z});
}
