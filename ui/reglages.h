#pragma once

// The few texts a distributor may want to change, kept together.
namespace reglages {
inline constexpr const char* kAuteur = "l'équipe de Compléments";
inline constexpr const char* kContact = "complements@example.org";
inline constexpr const char* kSiteWeb = "https://complements.example.org";
inline constexpr const char* kTitreApplication = "Compléments";
// The name the desktop knows the program by: its menu entry, software-centre page and icon are
// the files data/fr.complements.Complements.*.
inline constexpr const char* kIdentifiantBureau = "fr.complements.Complements";
} // namespace reglages
