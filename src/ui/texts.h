// The fixed texts of the desktop application, shown exactly as written.
#pragma once

namespace danvore::ui {

// Every text is a char array, not a QString; callers turn one into a QString, as AnsweredIn does
// with the result of Format.
inline constexpr char kGroupOperations[] = "λειτουργίες";
inline constexpr char kGroupAbout[] = "About";
inline constexpr char kGroupGeneral[] = "General";
inline constexpr char kCheckConn[] = "Έλεγχος επικοινωνίας";
inline constexpr char kCloseReceipt[] = "Κλείσιμο Απόδειξης";
inline constexpr char kAllVoid[] = "Ακύρωση Απόδειξης";
inline constexpr char kXReport[] = "Αναφορά Χ";
inline constexpr char kZReport[] = "Αναφορά Ζ";
inline constexpr char kAbout[] = "About";
inline constexpr char kApply[] = "Αποδοχή-Απόκρυψη";
inline constexpr char kClose[] = "Έξοδος";
inline constexpr char kCommunication[] = "Communication";
inline constexpr char kUsb[] = "USB(HID)";
inline constexpr char kSerial[] = "Serial Communication";
inline constexpr char kEthernet[] = "Ethernet Communication";
inline constexpr char kPortNamesLabel[] = "Θύρα επικοινωνίας";
inline constexpr char kBaudRateLabel[] = "Ταχύτητα επικοινωνίας";
inline constexpr char kIpAddressLabel[] = "Διεύθυνση (IP)";
inline constexpr char kPortLabel[] = "Θύρα (port)";
inline constexpr char kInEncodingLabel[] = "Input Encoding";
inline constexpr char kOutEncodingLabel[] = "Output Encoding";
inline constexpr char kPathLabel[] = "Διαδρομή ανίχνευσης";
inline constexpr char kDecimalLabel[] = "Decimal Symbol";
inline constexpr char kComma[] = "Comma";
inline constexpr char kDot[] = "Dot";
inline constexpr char kAllVoidBefore[] = "Ακύρωση Απόδειξης πριν από το αρχείο διεργασίας";
inline constexpr char kStartWithWindows[] = "Αυτόματη έναρξη κατά την εκκίνηση.";
inline constexpr char kClearFiles[] = "Σβήσιμο Παλιών αρχείων κατά την εκκίνηση";
inline constexpr char kLog[] = "Log";
inline constexpr char kTraySetting[] = "Σύνθεση";
inline constexpr char kFolderPickerTitle[] = "Διαδρομή ανίχνευσης";
// There is one message for each required setting left empty, and the scan path also has one for
// input that is refused.
inline constexpr char kIpEmpty[] = "Διεύθυνση (IP) Αδειάζω!";
inline constexpr char kPortEmpty[] = "Θύρα (port) Αδειάζω!";
inline constexpr char kPortNameEmpty[] = "Θύρα επικοινωνίας Αδειάζω!";
inline constexpr char kBaudRateEmpty[] = "Ταχύτητα επικοινωνίας Αδειάζω!";
inline constexpr char kInEncodingEmpty[] = "Input Encoding Empty!";
inline constexpr char kOutEncodingEmpty[] = "Output Encoding Empty!";
inline constexpr char kPathEmpty[] = "Διαδρομή ανίχνευσης Empty!";
inline constexpr char kPathInvalid[] = "Διαδρομή ανίχνευσης Σφάλμα εισόδου!";
inline constexpr char kDecimalEmpty[] = "Decimal Symbol Empty!";
// These are printf-style patterns whose placeholders are filled in order: two strings here and
// three in kErrorPattern.
inline constexpr char kApplyDone[] = "Αποδοχή-Απόκρυψη %s, %s";
inline constexpr char kRestartNotice[] = "App will be Restart";
inline constexpr char kOk[] = "OK";
inline constexpr char kError[] = "Error";
inline constexpr char kErrorPattern[] = "%s %s, %s";
// This is shown for a refused desktop start, and danvore-cli prints it on standard error when a
// second run meets a running one; the run tests search for these words.
inline constexpr char kAlreadyRunning[] = "App is already running!";
inline constexpr char kInfo[] = "Info";
inline constexpr char kApplicationTitle[] = "DANVORE[1.0.0.10]";
// This names the single-copy lock, and copies exclude one another only while all of them use this
// same name.
inline constexpr char kInstanceName[] = "DANVORE";
// The Restart hook gives this argument to the new copy. Any argument makes that copy skip the
// immediate refusal and wait for the program folder, which the old copy is still giving up.
inline constexpr char kRestartArgument[] = "Restart";
// A dotted IPv4 address, one octet a line.
inline constexpr char kIpAddressPattern[] =
    "(25[0-5]|2[0-4][0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[1-9])\\."
    "(25[0-5]|2[0-4][0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[1-9]|0)\\."
    "(25[0-5]|2[0-4][0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[1-9]|0)\\."
    "(25[0-5]|2[0-4][0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[0-9])";
// The status line while an operation runs and once it has ended.
inline constexpr char kRunningPattern[] = "%s... %lld s";
// The pattern takes the name of the operation, its outcome, then the elapsed seconds, which %lld
// takes as a long long.
inline constexpr char kEndedPattern[] = "%s: %s (%lld s)";
// Apply and Exit wait for the file in hand.
inline constexpr char kWaitRestart[] = "Waiting for the file in hand to finish, then restart";
inline constexpr char kWaitExit[] = "Waiting for the file in hand to finish, then exit";
// The %d takes the wait in seconds as an int.
inline constexpr char kWaitTimedOut[] =
    "The file in hand did not finish within %d s: it is stopped and taken again at the next start";
// A question that takes its answer without the operator.
inline constexpr char kAnsweredInPattern[] = "%s in %lld s without an answer";
// These are the answers AnsweredIn names: with Default true and 1200 ms left the line reads "Yes
// in 2 s without an answer".
inline constexpr char kYes[] = "Yes";
inline constexpr char kNo[] = "No";
// The causes that the result box of a manual operation adds.
inline constexpr char kRegisterErrorPattern[] = "Register error %d: %s";
// Each cause completes the result box of a manual operation: a numbered register error with its
// text, no answer in time, or no link at all.
inline constexpr char kNoAnswerCause[] = "The register did not answer in time.";
inline constexpr char kNoLinkCause[] =
    "The register cannot be reached: check the cable or the network and the connection settings.";
// The log pane's note of lines that went before it could copy them.
inline constexpr char kLinesNotShown[] = "... %llu lines not shown here, see the log folder";
// kDefaultVersion begins with kVersionPrefix, so both forms read alike.
inline constexpr char kDefaultVersion[] = "Version: V1.0.0.0";
inline constexpr char kVersionPrefix[] = "Version: ";

}  // namespace danvore::ui
