#pragma once

// The few texts a distributor may want to change, kept together. An empty address shows
// nothing: the project has no mailbox or web site yet, and a made-up one would mislead.
namespace reglages {
inline constexpr const char* kAuteur = "l'équipe de Compléments";
inline constexpr const char* kContact = "";
inline constexpr const char* kSiteWeb = ""; // the logo's tooltip
inline constexpr const char* kTitreApplication = "Compléments";
// The name the desktop knows the program by: its menu entry, software-centre page and icon are
// the files data/fr.complements.complements.*.
inline constexpr const char* kIdentifiantBureau = "fr.complements.complements";
} // namespace reglages
