// Built with VFP instructions on purpose (see CMakeLists.txt).  Exits 0 when
// the arithmetic ran and gave the right answer.
volatile float a = 1.5f;
volatile float b = 2.25f;

int main() {
  float product = a * b;
  return product == 3.375f ? 0 : 1;
}
