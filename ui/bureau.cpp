/*
 * Talks to the X server directly, through the connection Qt already holds, to set window manager
 * hints on Qt widgets. Two functions do the X11 work: one adds the skip states, the other sets or
 * deletes the transient link. The backdrop functions combine them with ordinary Qt calls. Each X11
 * function returns early without a connection, so the backdrop still shows and hides on other
 * platforms, only without the hints.
 */
#include "ui/bureau.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* connexion()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's answer, so each call costs a round trip. The 0 has the server create a
// name it lacks; a failed request gives XCB_ATOM_NONE. The reply is allocated by xcb and must be
// freed here.
xcb_atom_t atome(xcb_connection_t* c, const char* nom)
{
    const auto demande = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(nom)), nom);
    xcb_intern_atom_reply_t* reponse = xcb_intern_atom_reply(c, demande, nullptr);
    const xcb_atom_t a = reponse ? reponse->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reponse);
    return a;
}

xcb_window_t racine(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

} // namespace

void horsDeLaBarre(QWidget* fenetre)
{
    xcb_connection_t* c = connexion();
    if (!c)
        return;
    // winId() creates the native window if there is none yet, so this works before the first show.
    const auto id = static_cast<xcb_window_t>(fenetre->winId());
    const xcb_atom_t etat = atome(c, "_NET_WM_STATE");
    const xcb_atom_t sauts[] = {atome(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                atome(c, "_NET_WM_STATE_SKIP_PAGER")};
    // Append keeps the states already listed, which a replace would drop.
    if (!fenetre->isVisible()) {
        // Read by the manager when the window is mapped.
        xcb_change_property(c, XCB_PROP_MODE_APPEND, id, etat, XCB_ATOM_ATOM, 32, 2, sauts);
    } else {
        // Once managed, the window's state is the manager's to change, on request.
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = id;
        m.type = etat;
        m.data.data32[0] = 1; // add
        m.data.data32[1] = sauts[0];
        m.data.data32[2] = sauts[1];
        m.data.data32[3] = 1; // from an application
        // Sent to the root window with these masks, since that is where the manager listens.
        xcb_send_event(c, 0, racine(c),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
    }
    // xcb buffers requests: without a flush they could wait there unsent.
    xcb_flush(c);
}

void garderDevant(QWidget* devant, QWidget* derriere)
{
    xcb_connection_t* c = connexion();
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(devant->winId());
    if (derriere) {
        const auto parent = static_cast<xcb_window_t>(derriere->winId());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR,
                            XCB_ATOM_WINDOW, 32, 1, &parent);
    } else {
        xcb_delete_property(c, id, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(c);
}

void fondPleinEcran(QWidget* fenetre, QWidget* fond)
{
    const QRect ecran = QGuiApplication::primaryScreen()->geometry();
    fond->resize(ecran.width(), ecran.height());
    fond->move(0, 0);
    horsDeLaBarre(fond);
    fond->setVisible(true);
    // Now visible, so this call sends the request instead of writing the property.
    horsDeLaBarre(fond);
    garderDevant(fenetre, fond);
    // Clears only the minimized bit: a maximized window stays maximized.
    fenetre->setWindowState(fenetre->windowState() & ~Qt::WindowMinimized);
    fenetre->show();
    fenetre->raise();
    fenetre->activateWindow();
}

void sansFond(QWidget* fenetre, QWidget* fond)
{
    fond->setVisible(false);
    garderDevant(fenetre, nullptr);
    // Changing a shown window's flags would hide it; it is never on top anyway.
    if (fenetre->windowFlags() & Qt::WindowStaysOnTopHint) {
        fenetre->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        fenetre->show();
    }
}
