/*
 * Shows a failure message centred on a dark page, using only Qt widgets and colours set here, so
 * it needs none of the app's theme. The constructor does all the work: it sets the palette, then
 * adds one label filled by text().
 */
#include "ui/shell/startup_error_screen.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The toolkit's default dark look.
const QColor kSurface(0x14, 0x12, 0x18);
const QColor kOnSurface(0xE6, 0xE0, 0xE9);

} // namespace

QString StartupErrorScreen::text(const QString &failure)
{
    return u"Não foi possível abrir o Tirven.\n\n"_s + failure + u"\n\nOs dados foram preservados."_s;
}

StartupErrorScreen::StartupErrorScreen(const QString &failure, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"startup-error"_s);
    // Starts from the current palette so that roles not set below keep their values; the label
    // inherits the result as a child.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kSurface);
    palette.setColor(QPalette::WindowText, kOnSurface);
    palette.setColor(QPalette::Text, kOnSurface);
    palette.setColor(QPalette::Highlight, QColor(0xD0, 0xBC, 0xFF));
    palette.setColor(QPalette::HighlightedText, QColor(0x38, 0x1E, 0x72));
    setPalette(palette);
    setAutoFillBackground(true);

    auto *label = new QLabel(text(failure), this);
    label->setObjectName(u"startup-error-text"_s);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // The failure text may contain characters such as < or &, which must appear literally.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont font = label->font();
    font.setPixelSize(14);
    label->setFont(font);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addWidget(label);
}

} // namespace tirven
