// Owners of changing data tell their readers after each change, synchronously: through the
// `changed()` signal and through plain callbacks. A callback removed while a notification
// runs is not called afterwards, and one added during it waits for the next notification.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tirven {

/** Identifies a callback given to addListener; 0 is never issued. */
using ListenerId = quint64;

/** Base of every listenable owner; used on its own thread only. */
class ChangeNotifier : public QObject {
    Q_OBJECT

public:
    explicit ChangeNotifier(QObject *parent = nullptr);
    ~ChangeNotifier() override;

    ListenerId addListener(std::function<void()> listener);
    /** Removing an unknown or already removed id does nothing. */
    void removeListener(ListenerId id);
    [[nodiscard]] bool hasListeners() const { return !_listeners.empty(); }

Q_SIGNALS:
    void changed();

protected:
    /** Emits `changed()`, then calls the callbacks in the order they were added. */
    void notifyListeners();

private:
    struct Listener {
        ListenerId id = 0;
        std::function<void()> callback;
        bool removed = false;
    };

    std::vector<std::shared_ptr<Listener>> _listeners;
    ListenerId _lastId = 0;
    // Lets a notification that outlives its notifier (a callback deleted it) stop in time.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

/** A single value that notifies when it is set to a different one (by `==`). */
template<class T>
class ValueNotifier : public ChangeNotifier {
public:
    explicit ValueNotifier(T value = T{}, QObject *parent = nullptr)
        : ChangeNotifier(parent)
        , _value(std::move(value))
    {
    }

    [[nodiscard]] const T &value() const { return _value; }

    void setValue(T value)
    {
        if (_value == value)
            return;
        _value = std::move(value);
        notifyListeners();
    }

private:
    T _value;
};

} // namespace tirven
