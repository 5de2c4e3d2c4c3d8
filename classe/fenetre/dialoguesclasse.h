#pragma once

#include "players/actionsclasse.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The teacher's window's dialogs: each asks, shows and returns; none changes anything itself.
// Every one is modal and named (objectName), so that a test can find and answer it.

// A level from 1 to the top level, `niveau` shown first ("dialogueNiveau").
std::optional<int> demanderNiveau(QWidget* parent, const QString& nom, int niveau);
// A note's text ("dialogueNote").
std::optional<QString> demanderNote(QWidget* parent, const QString& nom);
// The names to register, one a line as pasted from a spreadsheet ("dialogueInscrire").
std::optional<QString> demanderListe(QWidget* parent);
// One of the archived pupils ("dialogueArchives").
std::optional<QString> choisirArchivee(QWidget* parent, const QStringList& archivees);
// The versions of `nom`'s record, each with its local date and time, level and games; `apercu`
// tells what restoring the one chosen would change. Returns the version to restore
// ("dialogueVersions", its list "versions", the changes "apercu").
std::optional<QString> choisirVersion(QWidget* parent, const QString& nom,
                                      const QList<VersionFiche>& versions,
                                      const std::function<QString(const QString&)>& apercu);
// Where to save the class report's CSV ("dialogueBilan").
std::optional<QString> demanderCheminBilan(QWidget* parent, const QString& depart);

// Asks before a change, with French buttons whatever Qt's own language: `faire` names the
// change ("Restaurer"), the other button is "Annuler", the default. True for `faire`.
bool confirmer(QWidget* parent, const QString& titre, const QString& texte, const QString& faire);

// One version as the list shows it: "05/03/2009 à 10:02:07 — niveau 3 — 12 parties".
QString texteVersion(const VersionFiche& version);
// What a restore changes, in the teacher's words.
QString texteRestauration(const QString& nom, const Restauration& restauration);
// What registering a list did: who was registered, who was refused and why.
QString texteInscriptions(const Inscriptions& faites);
