#pragma once

#include <QSequentialAnimationGroup>

// Entrances played one after another. When the group stops, finished or
// not, every entrance in it is settled, including steps it never reached,
// so no widget is left invisible behind a half-run fade.
class EntranceGroup : public QSequentialAnimationGroup {
    Q_OBJECT
public:
    explicit EntranceGroup(QObject *parent = nullptr);

protected:
    void updateState(QAbstractAnimation::State new_state, QAbstractAnimation::State old_state) override;
};
