// Writes a regular space-frame model file:
//   frame_model_gen BAYS_X BAYS_Y STOREYS OUTPUT
// for example "frame_model_gen 4 4 19 frame500.spf" for 500 nodes.

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/frame_model_text.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s BAYS_X BAYS_Y STOREYS OUTPUT\n", argv[0]);
    return 2;
  }
  support::FrameShape shape;
  shape.bays_x = std::atoi(argv[1]);
  shape.bays_y = std::atoi(argv[2]);
  shape.storeys = std::atoi(argv[3]);
  if (shape.bays_x < 1 || shape.bays_y < 1 || shape.storeys < 1) {
    std::fprintf(stderr, "bays and storeys must be at least 1\n");
    return 2;
  }
  std::ofstream out(argv[4], std::ios::binary);
  out << support::FrameModelText(shape);
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[4]);
    return 1;
  }
  std::printf("%d nodes, %d members\n", shape.Nodes(), shape.Members());
  return 0;
}
