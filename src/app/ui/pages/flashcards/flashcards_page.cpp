#include "ui/pages/flashcards/flashcards_page.h"

#include "application/flashcards/flashcard_controller.h"
#include "ui/kit/page_heading.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/widget_colors.h"

#include <QBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace tirven {

FlashcardsPage::FlashcardsPage(FlashcardController *cards, QWidget *parent)
    : QWidget(parent)
    , _cards(cards)
    , _error(new QLabel)
{
    setObjectName(u"page-flashcards"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PageHeading(u"Flashcards"_s));
    _error->setObjectName(u"flashcards-error"_s);
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setContentsMargins(16, 16, 16, 16);
    setFillColor(_error, QColor::fromRgb(0x532D2D));
    setTextColor(_error, QColor::fromRgba(TirColors::lightInk));
    _error->hide();
    column->addWidget(_error);
    column->addStretch(1);
    if (_cards)
        _listener = _cards->addListener([this] { refresh(); });
    refresh();
}

FlashcardsPage::~FlashcardsPage()
{
    if (_cards)
        _cards->removeListener(_listener);
}

void FlashcardsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void FlashcardsPage::refresh()
{
    if (!_cards)
        return;
    // A load error blocks saving and stands until a backup is applied: it is the one to read.
    std::optional<QString> error = _cards->loadError() ? _cards->loadError() : _cards->saveError();
    if (!error)
        error = _cards->loadNotice();
    _error->setText(error.value_or(QString()));
    _error->setAccessibleName(error.value_or(QString()));
    _error->setVisible(error.has_value());
    // Only a page on screen answers a request; taking it clears it without a notification.
    if (isVisible() && _cards->reviewRequest())
        (void)_cards->takeReviewRequest();
}

} // namespace tirven
