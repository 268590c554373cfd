// The one screen shown when the app cannot start: why, and that the data were kept.
#pragma once

#include <QWidget>

namespace tirven {

class StartupErrorScreen final : public QWidget {
public:
    explicit StartupErrorScreen(const QString &failure, QWidget *parent = nullptr);

    /** "Não foi possível abrir o Tirven.", a blank line, the failure, a blank line and
     *  "Os dados foram preservados.". */
    [[nodiscard]] static QString text(const QString &failure);
};

} // namespace tirven
