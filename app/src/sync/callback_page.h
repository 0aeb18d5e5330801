#pragma once

#include <string>
#include <string_view>

// The pages that the sign-in's loopback listener answers the browser with.
namespace qh::sync {

inline constexpr std::string_view kPageTitle = "Quillhaven";
inline constexpr std::string_view kErrorTitle = "Fehler";
inline constexpr std::string_view kWaitingText = "Warte auf Anmeldung …";
inline constexpr std::string_view kWrongStateText = "Ungültiger state.";
inline constexpr std::string_view kNoCodeText = "Kein Autorisierungscode erhalten.";
inline constexpr std::string_view kSignedInText =
    "Anmeldung erfolgreich — du kannst dieses Fenster schließen.";

// The HTML page with this title and text. Both are inserted as they are: only the constant
// texts above are ever passed.
std::string callback_page(std::string_view title, std::string_view text);

}  // namespace qh::sync
