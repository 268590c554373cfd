/*
 * Stacks a picture, a title, a message and an optional action in a column inside a panel. The
 * picture comes from a replaceable function shared by the whole program, which each new instance
 * calls once in its constructor. Replacing it therefore affects only instances built later.
 */
#include "ui/kit/empty_state.h"

#include "ui/kit/panel.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

QImage besideProgram(const QString &assetPath)
{
    const QDir dir(QCoreApplication::applicationDirPath());
    // The data folder wins over the program's own folder. The first file that exists decides, even
    // if it cannot be decoded, and a null image comes back when neither exists.
    for (const QString &candidate : {dir.filePath(u"data/"_s + assetPath), dir.filePath(assetPath)}) {
        if (QFile::exists(candidate))
            return QImage(candidate);
    }
    return {};
}

EmptyState::ImageSource &imageSource()
{
    // Created on first use, so it is ready even when setImageSource() runs early.
    static EmptyState::ImageSource source = besideProgram;
    return source;
}

QLabel *centred(const QString &text, qreal size, int weight, QRgb color, qreal lineHeight = 0)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(TirFonts::text(size, weight));
    if (lineHeight > 0) {
        label->setTextFormat(Qt::RichText);
        // The text goes in last, so a "%1" inside it is not taken for a placeholder, and it is
        // escaped so that markup shows as typed. A lineHeight of 1.6 becomes 160%.
        label->setText(
            u"<div align=\"center\" style=\"line-height:%1%;\">%2</div>"_s.arg(int(lineHeight * 100))
                .arg(text.toHtmlEscaped()));
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(p);
    return label;
}

} // namespace

void EmptyState::setImageSource(ImageSource source)
{
    imageSource() = std::move(source);
}

EmptyState::EmptyState(const QString &title, const QString &message, QWidget *action, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"empty-state"_s);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 32, 0, 32);
    column->setSpacing(0);
    auto *picture = new QLabel;
    picture->setObjectName(u"empty-state-picture"_s);
    // The size is fixed even without an image, so the texts below keep their place. Fast scaling
    // picks nearest pixels and keeps hard edges instead of blurring them.
    picture->setFixedSize(74, 74);
    const QImage image = imageSource()(QString::fromLatin1(kPicture));
    if (!image.isNull())
        picture->setPixmap(
            QPixmap::fromImage(image.scaled(74, 74, Qt::KeepAspectRatio, Qt::FastTransformation)));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    _title = centred(title, 20, 600, TirColors::lightInk);
    _title->setObjectName(u"empty-state-title"_s);
    column->addWidget(_title);
    column->addSpacing(8);
    _message = centred(message, 14, 400, TirColors::muted, 1.6);
    _message->setObjectName(u"empty-state-message"_s);
    column->addWidget(_message);
    if (action) {
        column->addSpacing(16);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Panel(body, 24, PanelVariant::standard));
}

} // namespace tirven
