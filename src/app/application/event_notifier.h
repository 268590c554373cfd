// A listenable that carries no value: its owner fires it to say "this happened" (a new second
// of the running block, a changed note document).
#pragma once

#include "base/listenable.h"

namespace tirven {

class EventNotifier final : public ChangeNotifier {
public:
    using ChangeNotifier::ChangeNotifier;

    void fire() { notifyListeners(); }
};

} // namespace tirven
