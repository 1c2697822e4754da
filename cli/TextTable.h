// Plain-text tables for the terminal: columns right-aligned to their widest cell, and the number
// formats players read (1/x odds, percent, fixed decimals).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// "1/431.16"; "-" for a probability of 0.
std::string oddsText(double probability);
// "100.62%" (ratio 1.0062), decimals after the point.
std::string percentText(double ratio, int decimals = 2);
// Fixed decimals; "n/a" for NaN. With sign: "+17.21", "-3.00".
std::string fixedText(double value, int decimals, bool sign = false);

class TextTable
{
public:
    void addRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
    // The first column left-aligned, the others right-aligned, two spaces between columns.
    void print(std::ostream& out) const;

private:
    std::vector<std::vector<std::string>> rows_;
};
