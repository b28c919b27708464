/*
 * Passes the arguments and both output streams to tool::Main, whose result becomes the exit
 * status.
 */
#include <iostream>

#include "spframe_tool/commands.h"

int main(int argc, char** argv) { return tool::Main(argc, argv, std::cout, std::cerr); }
