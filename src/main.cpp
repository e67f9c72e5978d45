#include "run_app.hpp"

int main() {
  vantorelle::run_app();
}
