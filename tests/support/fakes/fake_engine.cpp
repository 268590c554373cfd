/*
 * Shows one root view at a time inside a plain content widget, which becomes its Qt parent and so
 * deletes it along with itself.
 */
#include "support/fakes/fake_engine.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

namespace tirven::test {

FakeEngine::FakeEngine(QString assetFolder)
    : _assetFolder(std::move(assetFolder))
    , _content(new QWidget)
{
    _content->resize(1280, 680);
}

FakeEngine::~FakeEngine()
{
    delete _content;
}

void FakeEngine::setRootView(QWidget *view)
{
    // Without this return, setting the current view again would delete it and then use the
    // dangling pointer.
    if (_root == view)
        return;
    delete _root.data();
    _root = view;
    if (view) {
        view->setParent(_content);
        view->setGeometry(_content->rect());
    }
}

QString builtAssetFolder()
{
    // The test programs live in build/tests; the bundle beside the host program.
    return QDir(QCoreApplication::applicationDirPath() + u"/../src/host/data/bundle"_s).absolutePath();
}

} // namespace tirven::test
