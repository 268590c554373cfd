// A value made from the asset bundle's files and kept until the asset folder changes: the first
// use after a change makes it again, so nothing read from another folder (or missing from it)
// outlives the folder. For the GUI thread, like the bundle's root.
#pragma once

#include "core/asset_bundle.h"

#include <utility>

namespace tirven {

template<class T>
class AssetCache {
public:
    /** The value for the folder in use; `make()` makes it when the folder changed since. */
    template<class Make>
    T &get(Make &&make)
    {
        const quint64 now = AssetBundle::revision();
        if (_revision != now) {
            _value = std::forward<Make>(make)();
            _revision = now;
            ++_made;
        }
        return _value;
    }
    /** How many times the value was made: what is composed from it can name the one it used. */
    [[nodiscard]] quint64 made() const { return _made; }
    /** The next `get` makes the value again, whatever the folder. */
    void reset() { _revision = 0; }

private:
    T _value{};
    quint64 _revision = 0; // the bundle's revision the value was made at
    quint64 _made = 0;
};

} // namespace tirven
