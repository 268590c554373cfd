// Content a holder makes anew takes its place in the window's keyboard path right after the
// holder; the widgets lent a policy for the move get their own back and none leaves the path.
#include "ui/kit/keyboard_path.h"

#include "support/failures.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

class KeyboardPathTest : public ::testing::Test {
protected:
    KeyboardPathTest()
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(button(u"before"_s));
        holder = new QWidget;
        holderLayout = new QVBoxLayout(holder);
        column->addWidget(holder);
        column->addWidget(button(u"after"_s));
        // The content in place now, hidden on its way out.
        auto *old = new QWidget;
        button(u"old"_s, old);
        holderLayout->addWidget(old);
        old->hide();
        // Widgets without stops made later stand between the holder's and the new content.
        auto *late = new QWidget(&window);
        new QLabel(u"late"_s, late);
    }

    static QPushButton *button(const QString &key, QWidget *parent = nullptr,
                               Qt::FocusPolicy policy = Qt::StrongFocus)
    {
        auto *b = new QPushButton(key, parent);
        b->setObjectName(key);
        b->setFocusPolicy(policy);
        return b;
    }

    /** New content: stops of every kind, nested in a widget that takes none, beside a label. */
    QWidget *addContent()
    {
        auto *content = new QWidget;
        auto *inner = new QWidget(content);
        button(u"one"_s, inner, Qt::ClickFocus);
        new QLabel(u"text"_s, inner);
        button(u"two"_s, content, Qt::TabFocus);
        button(u"three"_s, content, Qt::WheelFocus);
        holderLayout->addWidget(content);
        return content;
    }

    /** The keys of the widgets that take the focus, in the path's order, hidden ones left out. */
    QStringList stops() const
    {
        QStringList keys;
        for (QWidget *w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
            if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(&window))
                keys.append(w->objectName());
        }
        return keys;
    }

    /** Every widget of the window with its policy, and the path's length. */
    std::pair<std::map<const QWidget *, Qt::FocusPolicy>, int> snapshot() const
    {
        std::map<const QWidget *, Qt::FocusPolicy> policies{{&window, window.focusPolicy()}};
        for (const QWidget *w : window.findChildren<QWidget *>())
            policies[w] = w->focusPolicy();
        int length = 0;
        for (QWidget *w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain())
            ++length;
        return {policies, length};
    }

    QWidget window;
    QWidget *holder = nullptr;
    QVBoxLayout *holderLayout = nullptr;
};

TEST_F(KeyboardPathTest, theContentsStopsFollowTheHolderAndEveryPolicyComesBack)
{
    addContent();
    const auto before = snapshot();
    ASSERT_EQ(stops(), (QStringList{u"before"_s, u"after"_s, u"one"_s, u"two"_s, u"three"_s}));

    placeContentInKeyboardPath(holder, holderLayout->itemAt(1)->widget());
    EXPECT_EQ(stops(), (QStringList{u"before"_s, u"one"_s, u"two"_s, u"three"_s, u"after"_s}));
    EXPECT_EQ(snapshot(), before);
}

// Where the move cannot be made safely nothing changes: a holder whose policy would reach its
// focus proxy, content that is no longer the path's last stretch.
TEST_F(KeyboardPathTest, aMoveRefusedLeavesThePathAndThePoliciesAsTheyWere)
{
    struct Case {
        const char *name;
        std::function<void(QWidget *content)> arrange;
    };
    const Case cases[] = {
        {"a holder with a focus proxy",
         [this](QWidget *) { holder->setFocusProxy(window.findChild<QWidget *>(u"after"_s)); }},
        {"content followed by later widgets", [this](QWidget *) { button(u"later"_s, &window); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *content = addContent();
        c.arrange(content);
        const auto before = snapshot();
        const QStringList path = stops();
        placeContentInKeyboardPath(holder, content);
        EXPECT_EQ(stops(), path);
        EXPECT_EQ(snapshot(), before);
        delete content;
        holder->setFocusProxy(nullptr);
    }
}

} // namespace
} // namespace tirven
