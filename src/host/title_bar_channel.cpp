/*
 * Checks a title-bar call's method and colour before touching any window, then applies the colour:
 * the caption's to the main window and the notes, if given, the name's to the main window alone.
 */
#include "host/title_bar_channel.h"

#include "host/note_window_manager.h"
#include "host/win32_window.h"

using namespace Qt::StringLiterals;

namespace tirven {

MethodReply handleTitleBar(Win32Window &window, const MethodCall &call, NoteWindowManager *notes)
{
    const bool caption = call.method == u"setColor"_s;
    if (!caption && call.method != u"setNameColor"_s)
        return MethodReply::notImplemented();
    const qint32 *rgb = call.arguments.as<qint32>();
    if (!rgb || *rgb < 0 || *rgb > 0xFFFFFF)
        return MethodReply::error(u"title-bar-arguments"_s, u"Cor inválida."_s);
    // fromRgb ignores the alpha byte, which is 0 here, and gives an opaque colour.
    const QColor color = QColor::fromRgb(QRgb(*rgb));
    if (caption) {
        window.setCaptionColor(color);
        if (notes)
            notes->setNoteCaptionColor(color);
    } else
        window.setNameColor(color);
    return MethodReply::success();
}

} // namespace tirven
