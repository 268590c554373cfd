#pragma once

namespace tirven {

void allowLoopbackHttpForTests(bool allowed);

} // namespace tirven
