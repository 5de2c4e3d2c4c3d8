#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where a player's record lies and which names may have one.

// The data folder, relative to the working directory, ending with the path separator.
inline const QString kDossierEleves = QStringLiteral("./Eleve/KAVRO/");

inline constexpr int kLongueurCheminMax = 255; // bytes of the full path

// "null" names no player: a game recorded under it is never written.
inline const QString kPersonne = QStringLiteral("null");

// A plain file name: not empty, no "/", "\" or NUL, not "." or "..", and a full path that
// fits in kLongueurCheminMax bytes. Any other name has no record file.
bool nomValide(const QString& dossier, const QString& nom);

QString cheminFiche(const QString& dossier, const QString& nom);

// One pupil is one key, whatever the case and however the accents were typed: Windows servers
// and Samba fold case, so "Ana" and "ana" are one file there. The lock, the journal and
// registration compare names by this key (NFC, case-folded, NFC again).
QString cleEleve(const QString& nom);

// The record that the name typed `saisi` opens in the roster `inscrits` (the folder's
// listing, which gives each record's own spelling): itself when listed, else the one listed
// under its NFC form, else the only one of its key ("ana" typed opens "Ana"); `saisi` when
// none, or several, are.
QString nomInscrit(const QString& saisi, const QStringList& inscrits);

// The record's path as the system takes it.
QByteArray cheminNatifFiche(const QString& dossier, const QString& nom);

// The record of a valid name exists when its path names an entry that is not a folder; a
// symbolic link there is not followed and counts as an entry.
bool ficheExiste(const QString& dossier, const QString& nom);

// The names of the game's own hidden folders in the data folder (the writing folders, the
// backups, the seats' locks): a record of that name would take the folder's place, and the backups
// of every pupil would stop.
bool nomReserve(const QString& nom);

// Why a school's server could not keep `nom` as it is, in words a pupil reads ("le caractère
// « : » (deux-points) ne peut pas être dans un nom"); empty when it can. Windows servers, and
// Samba for them, refuse or mangle \ / : * ? " < > |, a final dot or space and the names of
// Windows devices (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with an extension or not);
// control characters break one-line files and bidirectional controls disguise a name. Only
// registration asks: a record already there under such a name is still listed and played.
QString pourquoiNomInterdit(const QString& nom);

// Whether a name typed into the registration box may be registered: not empty, not a single
// blank, not the box's prompt nor containing it, not "null", a valid name the server can keep,
// not reserved, and no record of that name yet. The window asks examinerInscription, which adds
// the look-alike check; this plain rule is the one the name fuzzing holds the name rules to.
bool inscriptionPossible(const QString& dossier, const QString& candidat);

// What registration makes of a typed name.
struct Inscription {
    bool possible = false;
    QString nom;    // the name to register, in Unicode NFC
    QString raison; // why it is refused, when the pupil is told; empty for a silent refusal
};

// Refuses what inscriptionPossible refuses, and also a name that is an existing player's once
// both are stripped of blanks around them and keyed by cleEleve ("Zoé" typed with a combining
// accent, "Ana ", "ANA"): they would look the same in the roster, or be one file on the
// server. Every refusal but the silent ones (empty, a blank, the prompt, "null") says why.
Inscription examinerInscription(const QString& dossier, const QString& candidat,
                                const QStringList& inscrits);
