// The Moravel program. Until the wizard window exists it prints what the engine offers.
#include <cstdio>

int main() {
  std::puts("Moravel: turns still pictures and a WAV soundtrack into an AVI video.");
  return 0;
}
