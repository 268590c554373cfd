// An engine for app tests: a content widget, the linked messengers (the test plays the host on
// hostMessenger()) and an asset folder, without any window or library.
#pragma once

#include "base/engine.h"
#include "base/messenger_link.h"

#include <QPointer>
#include <QWidget>

namespace tirven::test {

class FakeEngine final : public Engine {
public:
    explicit FakeEngine(QString assetFolder = {});
    ~FakeEngine() override;

    BinaryMessenger &messenger() override { return _link.appSide(); }
    [[nodiscard]] BinaryMessenger &hostMessenger() { return _link.hostSide(); }
    void setRootView(QWidget *view) override;
    [[nodiscard]] QWidget *rootView() const override { return _root; }
    [[nodiscard]] QString assetFolder() const override { return _assetFolder; }
    /** The content widget the root view fills (1280 x 680 by default). */
    [[nodiscard]] QWidget &content() { return *_content; }

private:
    QString _assetFolder;
    MessengerLink _link;
    QWidget *_content;
    QPointer<QWidget> _root;
};

/** The asset folder the build made for the app ("build/src/host/data/bundle"). */
[[nodiscard]] QString builtAssetFolder();

} // namespace tirven::test
