// The local profile's badge in the sidebar and on the network page: portrait,
// name ("Seu perfil" when empty) and description; clickable when it has an action.
#pragma once

#include "domain/settings/local_profile.h"

#include <QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;

namespace tirven {

class LocalProfilePortrait;

class LocalProfileBadge final : public QWidget {
public:
    /** Interactive when `onTap` is given; its portrait box then carries the key "sidebar-profile-photo". */
    explicit LocalProfileBadge(const LocalProfile &profile, std::function<void()> onTap = {},
                               qreal densityAdjustment = 0, QWidget *parent = nullptr);

    /** The sidebar's gear button side: max(34, 40 + the visual density's vertical adjustment). */
    [[nodiscard]] static qreal gearSide(qreal densityAdjustment = 0);
    /** The portrait box side: 32, or max(32, gear side) when interactive. */
    [[nodiscard]] static qreal portraitSide(bool interactive, qreal densityAdjustment = 0);
    /** The badge's inset: max(0, 8 − (side − 32) / 2). */
    [[nodiscard]] static qreal inset(qreal side) { return std::max(0.0, 8 - (side - 32) / 2); }

    void setProfile(const LocalProfile &profile);
    [[nodiscard]] bool isInteractive() const { return bool(_onTap); }
    [[nodiscard]] QWidget *portraitBox() const { return _box; }
    [[nodiscard]] LocalProfilePortrait *portrait() const { return _portrait; }
    [[nodiscard]] QLabel *nameLabel() const { return _name; }
    [[nodiscard]] QLabel *descriptionLabel() const { return _description; }
    [[nodiscard]] bool hovered() const { return _hovered; }
    [[nodiscard]] bool pressed() const { return _pressed; }
    [[nodiscard]] bool focused() const { return _focused; }
    /** The portrait box's background for the current flags. */
    [[nodiscard]] QColor boxColor() const;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void flagsChanged();

    std::function<void()> _onTap;
    QWidget *_box;
    LocalProfilePortrait *_portrait;
    QLabel *_name;
    QLabel *_description;
    bool _hovered = false;
    bool _pressed = false;
    bool _focused = false;
    QColor _shown;
    QColor _from;
    QVariantAnimation *_fade;
};

} // namespace tirven
