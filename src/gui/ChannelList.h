#ifndef QUORVEL_CHANNELLIST_H
#define QUORVEL_CHANNELLIST_H

// Reader of the channel browser's "channels.dat": white-space separated
// channel names, in file order, duplicates kept.

#include <istream>
#include <string>
#include <vector>

namespace quorvel {

// Every white-space delimited token of the stream, in order.
std::vector<std::string> ReadChannelNames(std::istream &in);

// The same from a file; an absent or unreadable file gives no names.
std::vector<std::string> ReadChannelNames(const char *path);

// Sensor-system family of a channel by the first three characters of its
// name (case-sensitive): the menu title ("Inplane", "Praxial", "Axial",
// "Projective", "CCC", "Reference") and the sensor system ("tolven" or
// "vastel").  Returns false for a name with none of the six prefixes.
bool ChannelFamily(const std::string &name, std::string *menuTitle, std::string *system);

// True for a name that stays one text between the quotes of the browser's
// selection `name=="<name>" && cut`: no double quote or backslash (which
// end or escape the text), no ';', '$' or parenthesis (which the tree
// formula parser acts on even between quotes) and no control character.
bool IsSelectableChannelName(const std::string &name);

// The name between double quotes for a message, its bytes outside printable
// ASCII written as \xNN so that a message never carries control characters.
std::string QuotedChannelName(const std::string &name);

} // namespace quorvel

#endif
