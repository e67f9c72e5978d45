// Saves the default board to the config.json path given, as a save from the page does; for
// tests that watch the system calls of one save.

#include <iostream>

#include "config/config_file.hpp"
#include "config/default_config.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: save_board CONFIG_JSON_PATH\n";
    return 2;
  }
  vantorelle::Status saved = vantorelle::write_config(argv[1], vantorelle::default_config());
  if (!saved) {
    std::cerr << saved.error() << "\n";
    return 1;
  }
  return 0;
}
