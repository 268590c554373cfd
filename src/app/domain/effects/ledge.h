// A landing segment on top of a panel, in the coordinates of the effect that uses it.
#pragma once

namespace tirven {

struct Ledge {
    double left = 0;
    double right = 0;
    double top = 0;
};

} // namespace tirven
