// dizaruvad-cli: plays runs into .sim files and prints the report of a .sim file.
#include <iostream>
#include <string>
#include <vector>

#include "CliCommands.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return runCli(arguments, std::cout, std::cerr);
}
