#pragma once
// The words of a server command line and the numbers read from them. Words are views into the line, so the line
// must outlive them.
#include <optional>
#include <string_view>
#include <vector>

// Words are separated by spaces only; a word that starts with a double quote runs to the next one, both quotes
// dropped. False when the line holds no word or a quote is left open (the words before it stay in the list).
bool SplitServerCommand(std::string_view line, std::vector<std::string_view>* pWords);

// The leading decimal integer of a word (optional sign), clamped to 32 bits; 0 when the word does not start with one.
int ServerCommandInteger(std::string_view word);

// The leading decimal number of a word (0 when it does not start with one); nothing when it is not finite or does
// not fit a float.
std::optional<float> ServerCommandNumber(std::string_view word);
