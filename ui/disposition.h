#pragma once

#include <QRect>
#include <QSize>

// Where every widget of the main window lies in its parent, and its size: the window builds
// itself from this table, and the benchmarks' floor copies the same layout from it. A label's
// size is the room it was drawn with; it then takes its text's own size.
//
//   QCOMPARE(w.f->Edit8->geometry(), disposition::kEdit8.place);
namespace disposition {

struct Place {
    const char* nom;    // the widget's object name
    const char* parent; // the object name of the widget it lies in
    QRect place;
};

inline constexpr QSize kFenetre{779, 668};
inline constexpr int kHauteurMenu = 19; // the client area starts under the menu bar

// The play area, under the entry panel until a game starts.
inline constexpr Place kLabel1{"Label1", "client", {35, 8, 681, 24}};
inline constexpr Place kImage1{"Image1", "client", {40, 72, 580, 500}};
inline constexpr Place kLabel2{"Label2", "client", {20, 600, 554, 33}};
inline constexpr Place kEdit4{"Edit4", "client", {76, 341, 95, 44}};
inline constexpr Place kEdit9{"Edit9", "client", {76, 151, 95, 44}};
inline constexpr Place kEdit1{"Edit1", "client", {268, 495, 124, 64}};
inline constexpr Place kEdit8{"Edit8", "client", {296, 392, 70, 40}};
inline constexpr Place kEdit7{"Edit7", "client", {296, 271, 70, 40}};
inline constexpr Place kEdit6{"Edit6", "client", {296, 170, 70, 40}};
inline constexpr Place kEdit3{"Edit3", "client", {496, 194, 95, 44}};
inline constexpr Place kEdit5{"Edit5", "client", {496, 426, 95, 44}};
inline constexpr Place kPanel2{"Panel2", "client", {631, 504, 138, 70}};
inline constexpr Place kBitBtn5{"BitBtn5", "Panel2", {7, 12, 124, 51}};
inline constexpr Place kPanel1{"Panel1", "client", {632, 72, 137, 431}};
inline constexpr Place kGauge{"gauge", "Panel1", {8, 5, 120, 418}};
inline constexpr Place kCommence{"commence", "client", {224, 240, 214, 121}};

// The end of a game's panel.
inline constexpr Place kFini{"Fini", "client", {140, 77, 363, 491}};
inline constexpr Place kLabel4{"Label4", "Fini", {46, 224, 120, 37}};
inline constexpr Place kBitBtn2{"BitBtn2", "Fini", {125, 56, 112, 34}};
inline constexpr Place kBitBtn3{"BitBtn3", "Fini", {114, 151, 134, 34}};
inline constexpr Place kBitBtn4{"BitBtn4", "Fini", {125, 414, 112, 34}};

// The entry panel.
inline constexpr Place kEntree{"Entree", "client", {5, 6, 764, 638}};
inline constexpr Place kImage2{"Image2", "Entree", {3, 4, 126, 127}};
inline constexpr Place kLabel3{"Label3", "Entree", {11, 577, 223, 18}};
inline constexpr Place kComboBox1{"ComboBox1", "Entree", {41, 364, 288, 44}};
inline constexpr Place kMemo1{"Memo1", "Entree", {344, 11, 409, 617}};
inline constexpr Place kBitBtn1{"BitBtn1", "Entree", {133, 431, 109, 92}};
inline constexpr Place kEdit2{"Edit2", "Entree", {41, 156, 288, 29}};
inline constexpr Place kButton5{"Button5", "Entree", {139, 197, 93, 50}};
inline constexpr Place kListBox1{"ListBox1", "Entree", {476, 448, 100, 24}};
// The entry panel's line (a pupil held elsewhere, a class folder missing, a registration), made
// with the screen-reader helpers: between "Inscrire" and the roster box. Its font is
// kPixelsMessage, bold, made smaller for a long message until it fits (ui/annonce.h).
inline constexpr Place kMessageInscription{"messageInscription", "Entree", {41, 254, 288, 106}};
inline constexpr int kPixelsMessage = 18;

// Every widget above, in the order the window creates them (which is their stacking order).
inline constexpr Place kPlaces[] = {kLabel1,    kImage1,  kLabel2,  kEdit4,    kEdit9,   kEdit1,
                                    kEdit8,     kEdit7,   kEdit6,   kEdit3,    kEdit5,   kPanel2,
                                    kBitBtn5,   kPanel1,  kGauge,   kCommence, kFini,    kLabel4,
                                    kBitBtn2,   kBitBtn3, kBitBtn4, kEntree,   kImage2,  kLabel3,
                                    kComboBox1, kMemo1,   kBitBtn1, kEdit2,    kButton5, kListBox1};

} // namespace disposition
