// scheme framework
