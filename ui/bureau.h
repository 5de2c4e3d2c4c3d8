#pragma once

class QWidget;

// What X11 window managers are told that Qt has no words for. Without an X11 display (the
// offscreen platform, Wayland) these do nothing.

// Keeps a window out of the taskbar, the pager and the window switcher. Call it before each
// show and again once shown: managers forget a window's state when it is hidden.
void horsDeLaBarre(QWidget* fenetre);

// Makes the manager keep `devant` in front of `derriere` (a transient of it), whatever is
// clicked; with `derriere` null, `devant` stands on its own again.
void garderDevant(QWidget* devant, QWidget* derriere);

// The backdrop `fond` over the whole primary screen, out of the taskbar, with `fenetre` kept in
// front of it whatever is clicked, shown and given the keys.
void fondPleinEcran(QWidget* fenetre, QWidget* fond);
// The backdrop gone, and `fenetre` a window of its own again.
void sansFond(QWidget* fenetre, QWidget* fond);
