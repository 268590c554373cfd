/*
 * Keeps listeners as shared entries in the order they were added and walks a copy of that list on
 * each notification, so a callback may change the list or destroy the notifier.
 */
#include "base/listenable.h"

#include <algorithm>

namespace tirven {

ChangeNotifier::ChangeNotifier(QObject *parent)
    : QObject(parent)
{
}

ChangeNotifier::~ChangeNotifier()
{
    *_alive = false;
}

ListenerId ChangeNotifier::addListener(std::function<void()> listener)
{
    auto entry = std::make_shared<Listener>();
    entry->id = ++_lastId;
    entry->callback = std::move(listener);
    _listeners.push_back(std::move(entry));
    return _lastId;
}

void ChangeNotifier::removeListener(ListenerId id)
{
    const auto it = std::find_if(_listeners.begin(), _listeners.end(),
                                 [id](const auto &entry) { return entry->id == id; });
    if (it == _listeners.end())
        return;
    (*it)->removed = true;
    // A running notification still holds this entry in its copy, so the flag set above is what
    // makes it skip the callback.
    _listeners.erase(it);
}

void ChangeNotifier::notifyListeners()
{
    // Shares the flag that the destructor clears, so it stays readable after a slot or callback
    // has deleted this object.
    const std::shared_ptr<bool> alive = _alive;
    Q_EMIT changed();
    if (!*alive || _listeners.empty())
        return;
    // A copy: callbacks may add or remove listeners, or delete this notifier.
    const auto snapshot = _listeners;
    for (const auto &entry : snapshot) {
        if (entry->removed)
            continue;
        entry->callback();
        if (!*alive)
            return;
    }
}

} // namespace tirven
