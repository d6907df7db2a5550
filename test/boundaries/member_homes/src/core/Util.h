#pragma once
// A class of the lower module, with one member whose definition sits in the higher module.
class Util {
  public:
    static int local();
    static void login();
};
