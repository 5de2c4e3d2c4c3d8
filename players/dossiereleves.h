#pragma once

#include <QString>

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

// What the entry panel says while a class folder given from outside is not there.
QString messageDossierAbsent(const QString& dossier);
