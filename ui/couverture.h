#pragma once

#include <QList>

class QWidget;

// Hides the widgets that a panel covers whole for as long as the panel is shown, and shows them
// again when it goes. Covered, they cannot be seen, yet they would still take the Tab key and be
// reported as showing to screen readers. The covered widgets must be ones that nothing else
// shows or hides.
//
//   cacherSous(Entree, {Label1, Image1, Edit1, ...});
void cacherSous(QWidget* panneau, const QList<QWidget*>& couverts);
