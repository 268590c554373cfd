// An area of the window that takes files dropped on it. The host reports each drop on
// tirvenapp/material-drop; the channel has a handler exactly while a region lives. A drop goes to
// the innermost region under the point that is on screen and not covered by a dialog, and only
// while that region is enabled.
#pragma once

#include "base/binary_messenger.h"
#include "base/method_channel.h"
#include "base/value.h"

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace tirven {

struct MaterialDropRegionArgs {
    /** The paths, and the host's refusal when it sent one. */
    std::function<QCoro::Task<>(QStringList paths, std::optional<QString> error)> onDrop;
    /** When set, called instead of onDrop with the point in logical pixels of the window. */
    std::function<QCoro::Task<>(QStringList paths, std::optional<QString> error, QPointF position)> onDropAt;
    bool enabled = true;
};

/** A drop as it may be delivered, or none when the payload breaks a rule. */
struct MaterialDropPayload {
    QPointF physical;
    QStringList paths;
    std::optional<QString> error;
};
[[nodiscard]] std::optional<MaterialDropPayload> materialDropPayload(const Value &arguments);
/** A point in physical pixels of a view at `ratio` device pixels per logical pixel, made logical. */
[[nodiscard]] QPointF logicalDropPoint(QPointF physical, qreal ratio);

class MaterialDropRegion final : public QObject {
public:
    /** Marks `area` (which owns the region) as a drop target on `messenger`'s channel. */
    MaterialDropRegion(QWidget *area, BinaryMessenger &messenger, MaterialDropRegionArgs args);
    ~MaterialDropRegion() override;

    void setEnabled(bool enabled) { _args.enabled = enabled; }
    [[nodiscard]] bool isEnabled() const { return _args.enabled; }
    [[nodiscard]] QWidget *area() const { return _area; }

    /** How many regions live now. */
    [[nodiscard]] static qsizetype liveRegions();

private:
    static QCoro::Task<> answer(MethodCall call, MethodResult result);
    static QCoro::Task<> receive(MethodCall call);

    QPointer<QWidget> _area;
    MaterialDropRegionArgs _args;
};

} // namespace tirven
