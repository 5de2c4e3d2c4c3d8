#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

// The game's small pictures, painted in code. Pixmaps take the device pixel ratio of the screen
// they go to, so that they are drawn at full resolution there rather than scaled up.
//
//   label->setPixmap(logo(label->devicePixelRatioF()));

// 126 × 126, opaque.
QPixmap logo(qreal dpr = 1.0);

// 60 × 60 with transparency: a teal "i" on a magenta disc.
QPixmap imageAPropos(qreal dpr = 1.0);

// The logo with rounded corners at `taille` pixels, in the straight-alpha form that the X window
// system takes.
QImage imageIcone(int taille);

// The window's icon: imageIcone at each size that taskbars and window switchers draw, 16 to
// 64 pixels. Every size is handed to X and kept by it for as long as the window lives, so the
// larger sizes of docks and launchers are left to the theme icons installed with the game,
// which they find through the desktop file.
QIcon iconeApplication();
