#pragma once

#include <QIcon>
#include <QPixmap>

// The game's small pictures, painted in code. Pixmaps take the device pixel ratio of the screen
// they go to, so that they are drawn at full resolution there rather than scaled up.
//
//   label->setPixmap(logo(label->devicePixelRatioF()));

// 126 × 126, opaque.
QPixmap logo(qreal dpr = 1.0);

// 60 × 60 with transparency: a teal "i" on a magenta disc.
QPixmap imageAPropos(qreal dpr = 1.0);

// The logo with rounded corners, drawn separately at each usual icon size.
QIcon iconeApplication();
