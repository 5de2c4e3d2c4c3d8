#pragma once

#include <QString>

// Texts that the window shows and the rules recognise: one copy, so that they never drift apart.

// The roster box's prompt, shown whenever no name has been typed there.
inline const QString kQuiJoue = QStringLiteral("Qui joue ?");

// The registration box's prompt; registering it as a name is refused.
inline const QString kInviteInscription = QStringLiteral("Inscrire nouveau joueur ici.");

// A failure that no rule foresaw: the game goes on.
inline const QString kErreurInattendue =
    QStringLiteral("Une erreur inattendue est survenue. Le jeu continue.");
