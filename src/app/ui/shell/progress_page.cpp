/*
 * Puts two tab buttons over a deck that builds the insights or planning page on demand. A click
 * only reports the wish through the callback; the shown tab changes when the owner calls setTab(),
 * which updates the buttons, the deck and then the height. The height is also refitted when the
 * page is shown and when the surrounding page area changes, because a planning page that fits gets
 * a fixed height while other content grows freely.
 */
#include "ui/shell/progress_page.h"

#include "ui/kit/lazy_section_deck.h"
#include "ui/kit/page_area.h"
#include "ui/kit/page_heading.h"
#include "ui/kit/surfaces.h"
#include "ui/pages/insights/insights_page.h"
#include "ui/pages/planning/planning_page.h"
#include "ui/pages/sessions/session_style.h"
#include "ui/pages/study/discipline_editor_dialog.h"
#include "ui/pages/study/discipline_manager_dialog.h"
#include "ui/pages/study/materials_panel.h"
#include "ui/shell/progress_tab_button.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace tirven {

bool ProgressPage::tabsSideBySide(qreal width, qreal textScale)
{
    // The needed width grows with the text: 290 at scale 1, 435 at scale 1.5.
    return width >= 290 * textScale;
}

namespace {

// The switch's box: the inset tone of the current theme, rounded; the buttons side by side when
// there is room for them, else stacked at full width.
class ProgressTabBox final : public QWidget {
public:
    explicit ProgressTabBox(qreal textScale)
        : _textScale(textScale)
        , _row(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        _row->setContentsMargins(4, 4, 4, 4);
        _row->setSpacing(4);
    }
    // Equal stretch gives the buttons equal shares of the row or of the stack.
    void add(QWidget *button) { _row->addWidget(button, 1); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const auto direction = ProgressPage::tabsSideBySide(width(), _textScale) ? QBoxLayout::LeftToRight
                                                                                 : QBoxLayout::TopToBottom;
        // Set only on a real change, so ordinary resizes do not disturb the layout.
        if (_row->direction() != direction)
            _row->setDirection(direction);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(shape, surfaces(this).inset());
    }

private:
    qreal _textScale;
    QBoxLayout *_row;
};

} // namespace

ProgressPage::ProgressPage(StudyController &controller, ProgressTab tab,
                           std::function<void(ProgressTab)> changeTab, Clock &clock, qreal textScale,
                           BinaryMessenger *messenger, AccountController *account, QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _account(account)
    , _clock(clock)
    , _textScale(textScale)
    , _messenger(messenger)
    , _tab(tab)
    , _changeTab(std::move(changeTab))
    , _studied(new ProgressTabButton(u"tab-studied"_s, u"Tempo estudado"_s))
    , _planningTab(new ProgressTabButton(u"tab-planning"_s, u"Planejamento"_s))
{
    setObjectName(u"progress-page"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *heading = new PageHeading(u"Seu tempo de estudo"_s,
                                    u"Acompanhe o que você estudou e compare com seu planejamento."_s);
    heading->setTextScale(textScale);
    column->addSpacing(24);
    column->addWidget(heading);

    auto *tabs = new ProgressTabBox(textScale);
    tabs->setObjectName(u"progress-tabs"_s);
    tabs->setAccessibleName(u"Abas do progresso"_s);
    for (ProgressTabButton *b : {_studied, _planningTab})
        tabs->add(b);
    // The button's selected look is not changed here; that waits for setTab(), so a refused change
    // leaves the old tab marked.
    connect(_studied, &QAbstractButton::clicked, this, [this] {
        if (_changeTab)
            _changeTab(ProgressTab::studied);
    });
    connect(_planningTab, &QAbstractButton::clicked, this, [this] {
        if (_changeTab)
            _changeTab(ProgressTab::planning);
    });
    column->addWidget(tabs);
    _gap = new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addSpacerItem(_gap);

    _deck = new LazySectionDeck(
        [this](int index) -> QWidget * {
            // The index is the ProgressTab value: 0 is the studied time and 1 is the planning.
            if (index == 0)
                return new InsightsPage(_controller, _clock, _textScale, _account);
            return buildPlanning();
        },
        int(tab), true, true);
    _deck->setObjectName(u"progress-content-transition"_s);
    column->addWidget(_deck, 1);
    // Comes last because it uses the buttons and the deck made above.
    setTab(tab);
}

PlanningPage *ProgressPage::buildPlanning()
{
    StudyController *controller = &_controller;
    // The dialogs open over the planning page and follow the controller themselves.
    const auto context = [this]() -> QWidget * {
        // Evaluated when a dialog opens and not when the lambda is made, because the planning page
        // does not exist yet while its arguments are being built.
        return _planning ? static_cast<QWidget *>(_planning) : this;
    };
    std::function<QWidget *()> materials;
    // Without a messenger the function stays empty, which is how the planning page learns that it
    // has no panel.
    if (_messenger) {
        BinaryMessenger *messenger = _messenger;
        const qreal textScale = _textScale;
        materials = [this, controller, messenger, textScale]() -> QWidget * {
            return new MaterialsPanel({.controller = controller,
                                       .planning = true,
                                       .services = systemMaterialsPanelServices(*messenger, this),
                                       .messenger = messenger,
                                       .textScale = textScale});
        };
    }
    _planning = new PlanningPage(PlanningPageArgs{
        .controller = controller,
        .clock = &_clock,
        .textScale = _textScale,
        .materialsPanel = std::move(materials),
        .manageDisciplines = [controller, context] { (void)disciplineManagerDialog(context(), *controller); },
        .editDiscipline =
            [controller, context](const DisciplineRef &discipline) {
                if (discipline)
                    (void)editDisciplineDialog(context(), *controller, *discipline);
            },
    });
    _planning->setObjectName(u"planning"_s);
    return _planning;
}

void ProgressPage::setTab(ProgressTab tab)
{
    _tab = tab;
    _studied->setSelected(tab == ProgressTab::studied);
    _planningTab->setSelected(tab == ProgressTab::planning);
    // May build the planning page, so the fit comes after it and can already reach that page.
    _deck->setIndex(int(tab));
    fit();
}

void ProgressPage::followDensity()
{
    const bool compact = compactSessionControls(this, _textScale);
    _studied->setCompact(compact);
    _planningTab->setCompact(compact);
    const int gap = compact ? 18 : 24;
    // Compared first, so an unchanged density causes no new layout. A spacer's new size takes
    // effect only after the layout is invalidated.
    if (_gap->sizeHint().height() != gap) {
        _gap->changeSize(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed);
        if (layout())
            layout()->invalidate();
    }
}

bool ProgressPage::event(QEvent *event)
{
    if (event->type() == sessionDensityChangeEvent())
        followDensity();
    return QWidget::event(event);
}

// The page area is looked up here and not in the constructor, since the page may get its place in
// the window only later. Without an area only the fit is done.
void ProgressPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followDensity();
    if (PageArea *area = PageArea::of(this)) {
        // Connected once per area; Qt drops a duplicate unique connection.
        connect(area, &PageArea::heightChanged, this, &ProgressPage::fit, Qt::UniqueConnection);
        connect(area, &PageArea::planningFitsChanged, this, &ProgressPage::fit, Qt::UniqueConnection);
    }
    fit();
}

// Decides between a bounded and a free height. It may run before the planning page exists or
// before the page sits in an area, so both are treated as optional.
void ProgressPage::fit()
{
    const bool fits = _tab == ProgressTab::planning && PageArea::fitsPlanning(this);
    const std::optional<qreal> height = PageArea::heightOf(this);
    if (_planning)
        _planning->setBoundedHeight(fits);
    if (fits && height) {
        // The fraction is dropped, so 612.8 gives 612 and the page never exceeds the area's
        // height.
        setFixedHeight(int(*height));
    } else {
        // A fixed height sets both the minimum and the maximum, so both must be undone or the page
        // would keep its old height on the other tab.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    _deck->setLoose(!fits);
}

} // namespace tirven
