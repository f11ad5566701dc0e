/* Stands for libX11 in the test of an editor library whose libraries are missing: the fake editor
   library needs this one, which the test installs nowhere the loader looks. */
int velvetron_fake_x11_function(void) { return 0; }
