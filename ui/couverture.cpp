/*
 * Ties the visibility of a list of widgets to that of a panel, through an event filter owned by
 * the panel and deleted with it.
 */
#include "ui/couverture.h"

#include <QEvent>
#include <QWidget>

namespace {

class Couverture : public QObject {
public:
    Couverture(QWidget* panneau, const QList<QWidget*>& couverts)
        : QObject(panneau), m_panneau(panneau), m_couverts(couverts)
    {
        panneau->installEventFilter(this);
        appliquer();
    }

protected:
    bool eventFilter(QObject* /*objet*/, QEvent* evenement) override
    {
        // Qt sends these two when the panel's own hidden flag changes, even under a window not
        // shown yet, where Show and Hide would not come.
        if (evenement->type() == QEvent::ShowToParent || evenement->type() == QEvent::HideToParent)
            appliquer();
        return false;
    }

private:
    void appliquer()
    {
        // The panel's own wish, whether or not the window is shown yet.
        const bool couvert = !m_panneau->isHidden();
        for (QWidget* w : m_couverts)
            w->setHidden(couvert);
    }

    QWidget* m_panneau;
    QList<QWidget*> m_couverts;
};

} // namespace

void cacherSous(QWidget* panneau, const QList<QWidget*>& couverts)
{
    new Couverture(panneau, couverts);
}
