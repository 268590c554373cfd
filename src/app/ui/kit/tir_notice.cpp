/*
 * Ties a notice's button and the nearest undo scope to one shared action, and builds a theme copy
 * that moves notices to the corner. The scope is disarmed once the notice has left.
 */
#include "ui/kit/tir_notice.h"

#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_undo_scope.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tirven {

TirNotice *showUndoNotice(QWidget *context, const QString &message, std::function<void()> undo)
{
    TirNoticeHost *host = TirNoticeHost::of(context);
    TirUndoScope *scope = TirUndoScope::maybeOf(context);
    if (!host)
        return nullptr;
    auto action = std::make_shared<TirUndoAction>(std::move(undo));
    // showNotice only queues, so without this the new notice would wait until the current one had
    // run out its time.
    host->hideCurrent();
    TirNotice *notice = host->showNotice(
        message, u"Desfazer"_s, [action] { (*action)(); }, kUndoNoticeMs);
    if (scope) {
        // The notice is deleted after it leaves, so the scope's callback must not keep a plain
        // pointer to it.
        QPointer<TirNotice> shown(notice);
        scope->arm(action, [shown, action] {
            if (shown)
                shown->close();
            (*action)();
        });
        QPointer<TirUndoScope> guard(scope);
        notice->onClosed([guard, action] {
            if (guard)
                guard->disarm(action);
        });
    }
    return notice;
}

TirThemeRef tirNoticeInCorner(const TirThemeData &theme, qreal width)
{
    auto copy = std::make_shared<TirThemeData>(theme);
    TirNoticeTheme notice;
    notice.background = theme.notice.background;
    notice.actionColor = theme.notice.actionColor;
    notice.contentColor = theme.notice.contentColor;
    notice.contentFont = theme.notice.contentFont;
    notice.elevation = theme.notice.elevation;
    notice.radius = theme.notice.radius;
    notice.side = theme.notice.side;
    notice.floating = theme.notice.floating;
    // With no width set, the host sizes the notice from its margins: a window 1000 wide gets a
    // left margin of 536, leaving 440; one 400 wide gets 16, leaving 360.
    notice.width = std::nullopt;
    notice.margin = QMarginsF(std::max(16.0, width - 440 - 24), 4, 24, 24);
    copy->notice = notice;
    return copy;
}

} // namespace tirven
