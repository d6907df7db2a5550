#pragma once
// Registers the location and Bluetooth screens: GPS basic, strict and professional, Bluetooth.
void registerGpsAndBluetoothTestScreens();
