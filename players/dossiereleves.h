#pragma once

#include <QString>

#include <optional>

// Which folder holds the records, shared by the game and the class report. A school points
// every seat at one class folder once, for the whole machine, in the system-wide settings file
// (Qt's system scope: /etc/xdg/complements/complements.conf on Debian):
//
//   [General]
//   dossier=/srv/ecole/CE1/Eleve/KAVRO
//
// and a command line may still name another folder:
//
//   const QString dossier = choisirDossierEleves(option, dossierDuReglage());

// The key of the setting; the manual pages name it.
inline constexpr char kCleDossier[] = "dossier";

// The system-wide settings file, where an administrator sets kCleDossier.
QString fichierDuReglage();

// The folder the system-wide setting names, or an empty text when there is none.
QString dossierDuReglage();

// The command line's folder, else the setting's, else ./Eleve/KAVRO/ under the working folder;
// always ending with "/", as record paths are the folder followed by the name.
QString choisirDossierEleves(const QString& ligneDeCommande, const QString& reglage);

// What the entry panel says while a class folder given from outside is not there because its
// server is not connected.
QString messageDossierAbsent(const QString& dossier);

// Why a class folder given from outside cannot be used now, in words for the entry panel, or
// nothing when it is there (a folder this account may not enter is there all the same: its own
// failures say why). Tells a server not connected (a mount of /etc/fstab not made, or an empty
// mount point of the administrator's) from a folder missing on this computer, and refuses a
// link in a part of the path another account can change. Never creates anything.
std::optional<QString> dossierInutilisable(const QString& dossier);
